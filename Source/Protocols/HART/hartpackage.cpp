/*
 * Turns a package's raw bytes into readable text.
 */
#include "hartpackage.h"

#include "commontexts.h"

QString HartPackage::hexText() const
{
    // The size goes along because the data may contain zero bytes.
    return bytesToHexText(bytes.constData(), bytes.size());
}
