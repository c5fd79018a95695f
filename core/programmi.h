// Where a program named without a folder is found, the same way for the batch runner and for
// the windows that start the simulator themselves.
#pragma once

#include <QString>

// The working folder, the search path, then beside the running program; empty when none has it.
QString trovaProgramma(const QString& nome);
