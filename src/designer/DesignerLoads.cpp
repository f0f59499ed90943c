#include "DesignerLoads.h"

DesignerLoads::DesignerLoads(QObject *parent)
    : QObject(parent)
{}
