// Linked into every program of a ThreadSanitizer build only. Debian's Qt is not instrumented, so the
// sanitizer never sees QMutex take or give up a lock, nor Qt's event queue hand a call posted in
// one thread to another, and every value our code guards with one of them would be reported as a
// race. These definitions stand in front of Qt's own: each calls Qt's and tells the sanitizer what
// it did, so races on such values are real ones.
#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <dlfcn.h>

extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);

namespace {
template <typename Function> Function qtDefinition(const char *symbol)
{
    static_assert(sizeof(Function) == sizeof(void *), "a plain function pointer");
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}
// Stands for a call handed to QMetaObject::invokeMethod (a lambda a port thread posts to the
// window). Qt runs or drops it in the receiver's thread after the posting thread let go of it,
// ordered by the locks of its own event queue: what the posting thread wrote before, the call
// itself among it, happens before the call runs.
class OrderedCall : public QtPrivate::QSlotObjectBase
{
public:
    explicit OrderedCall(QtPrivate::QSlotObjectBase *call) : QSlotObjectBase(&impl), m_call(call) {}

private:
    static void impl(int which, QSlotObjectBase *self, QObject *receiver, void **args, bool *ret)
    {
        auto *ordered = static_cast<OrderedCall *>(self);
        __tsan_acquire(ordered);
        switch (which) {
        case Destroy:
            ordered->m_call->destroyIfLastRef();
            delete ordered;
            break;
        case Call:
            ordered->m_call->call(receiver, args);
            break;
        case Compare:
            *ret = ordered->m_call->compare(args);
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase *m_call;
};
} // namespace

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type,
                                   void *ret)
{
    static const auto qt = qtDefinition<bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType,
                                                 void *)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    auto *ordered = new OrderedCall(slot);
    __tsan_release(ordered);
    return qt(object, ordered, type, ret);
}

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto qt = qtDefinition<void (*)(QMutex *)>("_ZN6QMutex4lockEv");
    qt(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto qt = qtDefinition<bool (*)(QMutex *, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = qt(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    static const auto qt = qtDefinition<void (*)(QMutex *)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    qt(this);
}

// The wait gives the mutex up and takes it again inside Qt.
bool QWaitCondition::wait(QMutex *lockedMutex, QDeadlineTimer deadline)
{
    static const auto qt = qtDefinition<bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer)>(
        "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(lockedMutex);
    const bool woken = qt(this, lockedMutex, deadline);
    __tsan_acquire(lockedMutex);
    return woken;
}

bool QWaitCondition::wait(QMutex *lockedMutex, unsigned long time)
{
    static const auto qt = qtDefinition<bool (*)(QWaitCondition *, QMutex *, unsigned long)>(
        "_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(lockedMutex);
    const bool woken = qt(this, lockedMutex, time);
    __tsan_acquire(lockedMutex);
    return woken;
}
