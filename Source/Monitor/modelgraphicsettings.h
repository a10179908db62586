#pragma once

#include <QList>
#include <atomic>

class ConfiguratorBackend;
class HParameter;
class ParameterEnum;
class ParameterInt;

// The settings of the graph model as a whole, stored in graphic.ini's "COMMON" group and edited in
// the monitor page's settings table.
//
// The parameters belong to the GUI thread (the table's editors write them directly). Port threads
// read the committed copies instead: commit() publishes the buffer size and the error drawing,
// and the monitor page commits after every change.
class ModelGraphicSettings
{
public:
    static constexpr int defaultMaxPoint = 10000;
    static constexpr int minMaxPoint = 100;
    static constexpr int maxMaxPoint = 1000000;

    ModelGraphicSettings();
    ~ModelGraphicSettings();
    ModelGraphicSettings(const ModelGraphicSettings &) = delete;
    ModelGraphicSettings &operator=(const ModelGraphicSettings &) = delete;

    void reset();
    void commit();
    void serialize(ConfiguratorBackend *backend);

    const QList<HParameter *> &parameters() const { return m_parameters; }

    // Any thread: the values as of the last commit.
    int committedMaxPoint() const { return m_maxPoint.load(std::memory_order_relaxed); }
    bool committedDrawErrors() const { return m_drawErrors.load(std::memory_order_relaxed); }

    ParameterInt *prMaxPoint;
    ParameterEnum *prDrawErrors;
    ParameterEnum *prHeaderFormat;

private:
    QList<HParameter *> m_parameters;
    std::atomic<int> m_maxPoint{defaultMaxPoint};
    std::atomic<bool> m_drawErrors{true};
};
