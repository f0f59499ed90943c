#include "DesignerLoads.h"

DesignerLoads::DesignerLoads(QObject *parent)
    : QObject(parent)
{}

bool DesignerLoads::arrived(quint64 generation)
{
    --m_underWay;
    if (idle()) {
        // Told from the event loop, once the result has been handed on: a page reads it first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (idle())
                    emit settled();
            },
            Qt::QueuedConnection);
    }
    return m_generation.isLatest(generation);
}
