#pragma once

#include <QtGlobal>

// The memory a process and all its descendants hold in RAM now, in bytes, each shared page counted
// once; 0 when the system does not say.
qint64 processTreeMemory(qint64 pid);
