/*
 * Owns three parameters, gives them defaults, and passes them through the configuration backend
 * under fixed keys. Edits and loaded values stay in the parameters until commit() copies the
 * buffer size and the error flag into atomics that other threads read. The header format has no
 * such copy.
 */
#include "modelgraphicsettings.h"

#include "commontexts.h"
#include "configuratorbackend.h"
#include "parameterenum.h"
#include "parameterint.h"

#include <QObject>
#include <functional>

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
    // Also commits, so the atomics agree with the parameters from the start.
    reset();
}

ModelGraphicSettings::~ModelGraphicSettings()
{
    // The list holds bare pointers to the parameters deleted below.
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
    // Relaxed order is enough because each value stands alone; a reader may briefly see the new
    // size with the old error flag.
    m_maxPoint.store(prMaxPoint->value(), std::memory_order_relaxed);
    m_drawErrors.store(prDrawErrors->value() != 0, std::memory_order_relaxed);
}

// Does not commit: after a read, the committed copies keep their old values until commit() is
// called.
void ModelGraphicSettings::serialize(ConfiguratorBackend *backend)
{
    // The store refuses a value the parameter cannot take and notes it; here it takes the
    // default, whatever the parameter held before.
    const auto read = [backend](const QString &key, HParameter *parameter, const std::function<void()> &setDefault) {
        // A refusal shows only as growth of this list, so its size is taken before the call: 2
        // before and 3 after means this key was refused.
        const int refused = backend->replacedValues().size();
        backend->parametr(key, parameter);
        if (!backend->isWriting() && backend->replacedValues().size() != refused)
            setDefault();
    };
    read(QStringLiteral("&*prMaxPoint"), prMaxPoint, [this] { prMaxPoint->setValue(defaultMaxPoint); });
    read(QStringLiteral("&*prDrawErrors"), prDrawErrors, [this] { prDrawErrors->setValue(defaultDrawErrors); });
    read(QStringLiteral("&*prHeaderFormat"), prHeaderFormat,
         [this] { prHeaderFormat->setValue(defaultHeaderFormat); });
}
