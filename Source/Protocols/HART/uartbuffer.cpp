/*
 * Byte storage for a transfer: it starts zeroed, clear() wipes up to the length, and indexOf()
 * scans the whole capacity.
 */
#include "uartbuffer.h"

#include <cstring>

UartBuffer::UartBuffer(int capacity) : m_data(new char[size_t(capacity)]()), m_capacity(capacity) {}

void UartBuffer::clear()
{
    std::memset(m_data.get(), 0, size_t(m_length));
}

int UartBuffer::indexOf(quint8 value) const
{
    const void *p = std::memchr(m_data.get(), value, size_t(m_capacity));
    return p ? int(static_cast<const char *>(p) - m_data.get()) : -1;
}
