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
    appendSample(model->elapsedSeconds(), value, model->sampleLimit(), model->maxPoints());
}

void ModelGraphicItem::appendSample(double key, double value, int maxPoints, int room)
{
    if (m_samples) {
        m_samples->append(key, value);
        // The summaries take their room for a full buffer once it is half full, where they would
        // double about then anyway, so that the first trim copies nothing: the copy runs under
        // the model's lock, some ten milliseconds for a million samples. Not before: a variable
        // fed every few seconds takes hours to fill its buffer. One compare once it is there.
        if (2 * qint64(m_samples->size()) >= qint64(room))
            m_samples->reserve(qint64(room) + 1);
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
    m_unitRuns.clear();
}

void ModelGraphicItem::continueInUnits(const QString &units)
{
    const qint64 first = m_samples ? m_samples->firstNumber() : 0;
    const qint64 next = m_samples ? first + m_samples->size() : 0;
    if (m_unitRuns.isEmpty())
        m_unitRuns.append({first, m_unitsText});
    if (m_unitRuns.last().units != units) {
        if (m_unitRuns.last().from >= next)
            m_unitRuns.last().units = units;
        else
            m_unitRuns.append({next, units});
    }
    // Runs whose samples are all trimmed away.
    while (m_unitRuns.size() > 1 && m_unitRuns.at(1).from <= first)
        m_unitRuns.removeFirst();
    m_unitsText = units;
}

QVector<ModelGraphicItem::UnitRun> ModelGraphicItem::unitRuns() const
{
    const qint64 first = m_samples ? m_samples->firstNumber() : 0;
    if (m_unitRuns.isEmpty())
        return {{first, m_unitsText}};
    QVector<UnitRun> runs;
    for (int i = 0; i < m_unitRuns.size(); ++i) {
        if (i + 1 < m_unitRuns.size() && m_unitRuns.at(i + 1).from <= first)
            continue;
        runs.append({qMax(first, m_unitRuns.at(i).from), m_unitRuns.at(i).units});
    }
    return runs;
}

int ModelGraphicItem::sampleCount() const
{
    return m_samples ? m_samples->size() : 0;
}

double ModelGraphicItem::meanValue() const
{
    if (!m_samples)
        return std::numeric_limits<double>::quiet_NaN();
    // A mean across a change of unit would mix kilopascals with megapascals.
    const int from = int(qBound<qint64>(0, unitRuns().constLast().from - m_samples->firstNumber(), m_samples->size()));
    const GraphSampleStore::Summary part = m_samples->summary(from, m_samples->size());
    return part.finite ? part.sum / double(part.finite) : std::numeric_limits<double>::quiet_NaN();
}
