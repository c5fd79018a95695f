#pragma once
// What the program asks of the operating system, in one place so that each platform can answer
// with its own calls: the shell's open action on a batch file and the file delete.
#include <QString>

namespace Piattaforma {
// Starts the batch file and returns at once; nothing is waited for or watched, nothing reported.
void apriBatch(const QString& percorsoBatch);
// Deletes a file; a missing or undeletable file is passed over silently.
void cancellaFile(const QString& percorso);
}  // namespace Piattaforma
