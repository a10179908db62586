#pragma once

#include "htreemodelitem.h"

#include <QIcon>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <limits>

class GraphSampleStore;
class ModelGraphic;
class ParameterEnum;
class ParameterString;
class ParameterStyle;

// A node of the graph model: a device (type 1) or one polled quantity of a device (type 2, kind 0
// loop current, 1 PV ... 4 QV) with its samples and drawing parameters.
//
// Samples, last value, units and absence texts are written by port threads and read by the GUI thread, both
// with the graph model's mutex held. Everything else belongs to the GUI thread.
class ModelGraphicItem : public HTreeModelItem
{
public:
    enum Type
    {
        TypeRoot = 0,
        TypeDevice = 1,
        TypeVariable = 2
    };
    static constexpr int kindDevice = -1;
    static constexpr int kindCount = 5;

    explicit ModelGraphicItem(HTreeModelItem *parent);
    ~ModelGraphicItem() override;

    // Key = port x 100000 + address x 1000 + kind, so a device node (kind -1) sorts just before
    // its variables.
    void setSource(int port, int address, int kind);
    static int sourceKey(int port, int address, int kind) { return port * 100000 + address * 1000 + kind; }

    // Creates the sample store and the four drawing parameters once; later calls change nothing.
    void createParameters(int colorIndex);

    // Mutex held: one sample at the model's current time, trimmed to the model's buffer size.
    void appendSample(double value, const ModelGraphic *model);
    // The same with the time given, in seconds; the store keeps at most maxPoints samples plus
    // the one that triggers a trim. `room` is the buffer's size when an export holds the trims
    // (maxPoints is then unbounded for a while).
    void appendSample(double key, double value, int maxPoints, int room);
    void appendSample(double key, double value, int maxPoints) { appendSample(key, value, maxPoints, maxPoints); }
    void clearSamples();
    // The mean of the finite samples in the present units; NaN when there is none.
    double meanValue() const;

    const QSharedPointer<GraphSampleStore> &samples() const { return m_samples; }
    int sampleCount() const;
    double lastValue() const { return m_lastValue; }
    const QString &unitsText() const { return m_unitsText; }
    void setUnitsText(const QString &text) { m_unitsText = text; }
    // The samples from sample number `from` on are in `units`, up to the next run.
    struct UnitRun
    {
        qint64 from;
        QString units;
    };
    // Mutex held: the samples appended from now on are in these units. The earlier ones keep
    // theirs: they stay on the plot and go into the export under their own unit.
    void continueInUnits(const QString &units);
    // The runs that still hold samples, oldest first; the whole store in the present units when
    // no change of unit was seen.
    QVector<UnitRun> unitRuns() const;
    // Why the last values are not current; empty while the device is the one on the line.
    const QString &absenceText() const { return m_absenceText; }
    void setAbsenceText(const QString &text) { m_absenceText = text; }
    const QString &deviceIdText() const { return m_deviceIdText; }
    void setDeviceIdText(const QString &text) { m_deviceIdText = text; }
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked) { m_checked = checked; }
    const QIcon &icon() const { return m_icon; }
    void setIcon(const QIcon &icon) { m_icon = icon; }

    int port() const { return m_port; }
    int address() const { return m_address; }
    int kind() const { return m_kind; }

    ParameterEnum *graphParameter() const { return m_graph; }
    ParameterStyle *styleParameter() const { return m_style; }
    ParameterEnum *formatParameter() const { return m_format; }
    ParameterString *descriptionParameter() const { return m_description; }

private:
    ParameterEnum *m_graph = nullptr;
    ParameterStyle *m_style = nullptr;
    ParameterEnum *m_format = nullptr;
    ParameterString *m_description = nullptr;
    QIcon m_icon;
    QSharedPointer<GraphSampleStore> m_samples;
    QString m_unitsText;
    QVector<UnitRun> m_unitRuns;
    QString m_absenceText;
    QString m_deviceIdText;
    bool m_checked = true;
    int m_port = -1;
    int m_address = -1;
    int m_kind = kindDevice;
    double m_lastValue = std::numeric_limits<double>::quiet_NaN();
};
