#pragma once
// The file viewer: the link and O-D buffers, read and edited in place.
#include "dialogo.h"

class TContenitoreFile : public FinestraSecondaria {
    Q_OBJECT
public:
    TContenitoreFile();
    AreaTesto *ArchiTXT, *matriceODTXT;
};
