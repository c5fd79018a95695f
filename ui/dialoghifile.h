#pragma once
// File dialogs owned by a window, configured once and shown modally; each remembers the path
// last confirmed in it and proposes it the next time.
#include <QFileDialog>
#include <QString>
#include <QStringList>

struct ImpostazioniDialogo {
    QString nome, titolo;
    QStringList filtri;
    QString nomeProposto, estensione;
    QFileDialog::AcceptMode modo = QFileDialog::AcceptOpen;
    bool chiediSovrascrittura = false;
    bool soloEsistenti = false;
};

QFileDialog* creaDialogoFile(QWidget* proprietario, const ImpostazioniDialogo& imp);
// The chosen full path, or an empty text when the user cancelled.
QString chiediFile(QFileDialog* d);
