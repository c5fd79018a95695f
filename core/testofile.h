#pragma once
// Whole-file reads and writes with the program's open and create messages. A write replaces the
// old file only once the new content is wholly on disk, so a failure never costs the old file.
#include <QByteArray>
#include <QString>

namespace TestoFile {
// Throws Errore("Cannot open file \"<full path>\". <reason>").
QByteArray leggiByte(const QString& percorso);
// Throws Errore("Cannot create file \"<full path>\". <reason>") when the file cannot be created,
// and a write error when writing stops part-way; the old file is then unchanged.
void scriviByte(const QString& percorso, const QByteArray& byte);
// The full path shown in messages: a bare name is taken in the working folder.
QString percorsoCompleto(const QString& percorso);
}  // namespace TestoFile
