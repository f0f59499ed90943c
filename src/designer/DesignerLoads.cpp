#include "DesignerLoads.h"

DesignerLoads::DesignerLoads(QObject *parent)
    : QObject(parent)
{}

bool DesignerLoads::arrived(quint64 generation)
{
    --m_underWay;
    return m_generation.isLatest(generation);
}
