#include "modelgraphicitem.h"

#include "appstyle.h"
#include "commontexts.h"
#include "graphsamplestore.h"
#include "modelgraphic.h"
#include "parameterenum.h"
#include "parameterstring.h"
#include "parameterstyle.h"


namespace {
// Shared texts and option lists used by the drawing parameters.
constexpr int textEmpty = 1;
constexpr int listGraphNumber = 6;
constexpr int listNumberFormat = 7;
constexpr quint8 descriptionLength = 50;
// Drawing of a newly created variable.
constexpr quint8 initialWidth = 2;
constexpr qint16 initialGraph = 1;
constexpr qint16 initialFormat = 5;
// The smallest trim, so that a small buffer is not trimmed on every sample.
constexpr int minTrim = 5;
} // namespace

ModelGraphicItem::ModelGraphicItem(HTreeModelItem *parent) : HTreeModelItem(parent) {}

ModelGraphicItem::~ModelGraphicItem()
{
    // A plot graph may still hold the store; it then goes with the graph.
    m_samples.reset();
    delete m_graph;
    delete m_style;
    delete m_format;
    delete m_description;
}

void ModelGraphicItem::setSource(int port, int address, int kind)
{
    m_port = port;
    m_address = address;
    m_kind = kind;
    setKey(sourceKey(port, address, kind));
}

void ModelGraphicItem::createParameters(int colorIndex)
{
    if (m_samples)
        return;
    m_samples.reset(new GraphSampleStore);
    CommonTexts *texts = CommonTexts::instance();
    const QString *caption = texts->text(textEmpty);
    m_graph = new ParameterEnum(caption, texts->list(listGraphNumber), 0);
    m_description = new ParameterString(caption, descriptionLength, 0);
    m_format = new ParameterEnum(caption, texts->list(listNumberFormat), 0);
    m_style = new ParameterStyle(caption, 0);
    m_style->setColor(AppStyle::graphColor(colorIndex));
    m_style->setWidth(initialWidth);
    m_graph->setValue(initialGraph);
    m_format->setValue(initialFormat);
}

void ModelGraphicItem::appendSample(double value, const ModelGraphic *model)
{
    appendSample(model->elapsedSeconds(), value, model->sampleLimit());
}

void ModelGraphicItem::appendSample(double key, double value, int maxPoints)
{
    if (m_samples) {
        m_samples->append(key, value);
        const int count = m_samples->size();
        if (maxPoints < count) {
            // Trim a hundredth of the buffer at once rather than one sample per append, and at
            // least what an export let it grow by.
            const int n = qMin(qMax(qMax(maxPoints / 100, minTrim), count - maxPoints), count);
            m_samples->removeOldest(n);
        }
    }
    m_lastValue = value;
}

void ModelGraphicItem::clearSamples()
{
    if (m_samples)
        m_samples->clear();
}

int ModelGraphicItem::sampleCount() const
{
    return m_samples ? m_samples->size() : 0;
}

double ModelGraphicItem::meanValue() const
{
    return m_samples ? m_samples->mean() : std::numeric_limits<double>::quiet_NaN();
}
