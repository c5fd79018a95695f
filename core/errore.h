#pragma once
// Failures travel as exceptions carrying the text the user reads in the error box.
#include <QString>
#include <exception>

class Errore : public std::exception {
public:
    explicit Errore(QString messaggio) : messaggio_(std::move(messaggio)), utf8_(messaggio_.toUtf8()) {}
    const QString& messaggio() const { return messaggio_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString messaggio_;
    QByteArray utf8_;
};
