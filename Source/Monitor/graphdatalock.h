#pragma once

#include "modelgraphic.h"

// Holds the graph model's mutex for a scope unless the calling thread holds it already, so code
// that runs both on its own and inside a locked section (a graph taking its points in a replot
// that a rebuild starts, the ranges a rescale asks for, a text export) takes the non-recursive
// mutex exactly once.
class GraphDataLock
{
public:
    explicit GraphDataLock(ModelGraphic *model)
        : m_model(model && !model->isLockedByCaller() ? model : nullptr)
    {
        if (m_model)
            m_model->lock();
    }
    ~GraphDataLock()
    {
        if (m_model)
            m_model->unlock();
    }
    GraphDataLock(const GraphDataLock &) = delete;
    GraphDataLock &operator=(const GraphDataLock &) = delete;

private:
    ModelGraphic *m_model;
};
