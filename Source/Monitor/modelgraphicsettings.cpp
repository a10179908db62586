#include "modelgraphicsettings.h"

#include "commontexts.h"
#include "configuratorbackend.h"
#include "parameterenum.h"
#include "parameterint.h"

#include <QObject>

namespace {
// Option lists of the shared texts.
constexpr int listNoYes = 5;
constexpr int listHeaderFormat = 8;
constexpr qint16 defaultDrawErrors = 1;
constexpr qint16 defaultHeaderFormat = 0;
} // namespace

ModelGraphicSettings::ModelGraphicSettings()
{
    const QString maxPointCaption = QObject::tr("Размер буфера переменных");
    const QString drawErrorsCaption = QObject::tr("Отображать на графике ошибки обмена");
    const QString headerCaption = QObject::tr("Формат отображения заголовков");
    // Access code 1 copies the captions, so the temporaries above may go.
    prMaxPoint = new ParameterInt(&maxPointCaption, minMaxPoint, maxMaxPoint, HParameter::AccessReadWrite);
    prDrawErrors = new ParameterEnum(&drawErrorsCaption, CommonTexts::instance()->list(listNoYes),
                                     HParameter::AccessReadWrite);
    prHeaderFormat = new ParameterEnum(&headerCaption, CommonTexts::instance()->list(listHeaderFormat),
                                       HParameter::AccessReadWrite);
    m_parameters << prMaxPoint << prDrawErrors << prHeaderFormat;
    reset();
}

ModelGraphicSettings::~ModelGraphicSettings()
{
    m_parameters.clear();
    delete prHeaderFormat;
    delete prDrawErrors;
    delete prMaxPoint;
}

void ModelGraphicSettings::reset()
{
    prMaxPoint->setValue(defaultMaxPoint);
    prDrawErrors->setValue(defaultDrawErrors);
    prHeaderFormat->setValue(defaultHeaderFormat);
    commit();
}

void ModelGraphicSettings::commit()
{
    prMaxPoint->commit();
    prDrawErrors->commit();
    prHeaderFormat->commit();
    m_maxPoint.store(prMaxPoint->value(), std::memory_order_relaxed);
    m_drawErrors.store(prDrawErrors->value() != 0, std::memory_order_relaxed);
}

void ModelGraphicSettings::serialize(ConfiguratorBackend *backend)
{
    backend->parametr(QStringLiteral("&*prMaxPoint"), prMaxPoint);
    backend->parametr(QStringLiteral("&*prDrawErrors"), prDrawErrors);
    backend->parametr(QStringLiteral("&*prHeaderFormat"), prHeaderFormat);
    if (backend->isWriting())
        return;
    // A choice outside its list takes its default, as the buffer size outside its limits takes the limit.
    if (!prDrawErrors->hasValidValue())
        prDrawErrors->setValue(defaultDrawErrors);
    if (!prHeaderFormat->hasValidValue())
        prHeaderFormat->setValue(defaultHeaderFormat);
}
