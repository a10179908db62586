#pragma once

#include <QtGlobal>

// The CPU time, ns, that this process's threads of the given name (as the system shows it) have
// run so far: what the benchmarks add to the GUI thread's for work handed to helper threads.
qint64 namedThreadsCpu(const char *name);
