#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <any>

// One typed value of a device, of the program or of a procedure input. The owner creates it with new
// and deletes it through the virtual destructor; it is never copied. Generic code (file store, command
// items, editors, tables) switches on type().
//
// Protocol: a value from the device is set, committed and flagged initialised. A value the user typed
// (or took on purpose from a file or another device) is set and marked as the user's edit under the
// same lock: only such a value counts as changed, until it is committed or reverted. A value set
// without either (a rule, a procedure forcing it for a while) is nobody's edit and never goes out
// with the user's writes.
//
// No lock of its own: a device's parameters are guarded by that device's value lock.
class HParameter
{
public:
    enum Type : quint8
    {
        TypeDouble = 0,
        TypeFloat = 1,
        TypeInt = 2,
        TypeEnum = 3,
        TypeString = 4,
        TypeStringEnum = 5,
        TypeTime = 6,
        TypeDate = 7,
        TypeDateTime = 8,
        TypeHostAddress = 9,
        TypePath = 10,
        TypeStyle = 11,
        TypeNone = 0xFF // a bare HParameter
    };

    enum Flag : quint16
    {
        FlagOwnedName = 0x01,
        FlagReadOnly = 0x02,
        FlagInvalid = 0x04,
        FlagReserved = 0x08,
        FlagMultiLine = 0x10,
        FlagHidden = 0x20,
        FlagMeasured = 0x40,
        FlagInitialized = 0x80,
        // A secret typed by the user (a password): shown and edited masked.
        FlagMasked = 0x100,
        // The value is the user's edit (markEdited); commit and revert clear it.
        FlagEdited = 0x200,
        // A reply of the device has carried the value: a failed exchange after it leaves it told.
        FlagTold = 0x400,
        // The edit stands although it equals the committed value: that value is no reply of the
        // device (one it never tells) but the program's starting value or a file's. Without
        // FlagEdited: a procedure's file value over such a value, which its rewrite sends.
        FlagOverUntold = 0x800
    };

    // Access codes: 1 read-write, 3 read-only, 0x43 read-only measured value; 0 and 2 borrow the caption.
    enum Access : quint16
    {
        AccessReadWrite = 0x01,
        AccessReadOnly = 0x03,
        AccessMeasured = 0x43
    };

    // Read states.
    enum ReadState : quint8
    {
        StateNotRead = 0,
        StateRepeating = 1,
        StateFailed = 2,
        StateRead = 3
    };

    // With flag 0x01 in access the caption is copied and owned, else the pointer is kept and the text must
    // outlive the parameter.
    HParameter(const QString *caption, quint16 access);
    virtual ~HParameter();

    HParameter(const HParameter &) = delete;
    HParameter &operator=(const HParameter &) = delete;

    virtual const QString *name() const { return m_name; }
    virtual QString toString() const { return QString(); }
    // Whether the value is the user's pending edit: marked as the user's and not what the device holds.
    bool isChanged() const { return testFlag(FlagEdited) && (differs() || testFlag(FlagOverUntold)); }
    // Whether the value is other than the committed one, whoever set it.
    virtual bool differs() const { return false; }
    // Marks the present value as the user's edit; called with the value itself, under the same lock.
    void markEdited() { setFlag(FlagEdited, differs() || testFlag(FlagOverUntold)); }
    // The same where the committed value is not the device's (it never told it): whatever the user
    // chose is news to the device, also the number shown before.
    void markEditedOverUntold() { setFlag(FlagEdited | FlagOverUntold); }
    // Back to the last committed value: drops an edit not written yet, or a forced value.
    void revert()
    {
        revertValue();
        setFlag(FlagEdited | FlagOverUntold, false);
    }
    // Takes the present value as the device's: it no longer counts as changed.
    void commit()
    {
        commitValue();
        setFlag(FlagEdited | FlagOverUntold, false);
    }

    quint8 type() const { return m_type; }
    quint16 flags() const { return m_flags; }
    bool testFlag(quint16 mask) const { return (m_flags & mask) != 0; }
    void setFlag(quint16 mask, bool on = true);

    void setName(const QString *caption);

    bool isWritable() const { return !testFlag(FlagReadOnly); }
    void setWritable(bool writable) { setFlag(FlagReadOnly, !writable); }
    bool isValid() const { return !testFlag(FlagInvalid); }
    void setValid(bool valid) { setFlag(FlagInvalid, !valid); }
    bool isHidden() const { return testFlag(FlagHidden); }
    void setHidden(bool hidden) { setFlag(FlagHidden, hidden); }
    void setVisible(bool visible) { setFlag(FlagHidden, !visible); }
    bool isMeasured() const { return testFlag(FlagMeasured); }
    void setMeasured(bool measured) { setFlag(FlagMeasured, measured); }
    bool isInitialized() const { return testFlag(FlagInitialized); }
    void setInitialized(bool initialized) { setFlag(FlagInitialized, initialized); }
    bool isMasked() const { return testFlag(FlagMasked); }

    // Copies the value of a parameter of the same kind through this parameter's own setter (so its
    // limits apply), with the initialised flag and the read state, and commits. Returns whether the
    // values are now equal; false without any change for another kind or a style.
    bool assign(const HParameter &other);

    // The present value by type: double, float, int, an enum's code as int, the text of a string,
    // a string list or a path, QTime, QDate, QDateTime, QHostAddress; invalid for a style or a bare
    // parameter.
    QVariant currentValue() const;
    // Sets the present value from such a variant through the type's setter: clamped to the limits,
    // or as given where the type has an unclamped setter. Commits nothing.
    void setCurrentValue(const QVariant &value, bool clamped);

    // Three values meet in a device's parameter: what the device holds (the committed value, the
    // typed classes' deviceValue()), what the user typed and has not written yet (the value while
    // isChanged()), and what a procedure forces for a while. A procedure works on the first only:
    // while it runs, the user's edit is set aside (HartDevice::PendingEdits), so that what it reads,
    // remembers, compares and sends is the device's, and the edit comes back on top afterwards.
    //
    // setEditAside returns the value as typed (empty when the parameter holds no edit) and brings
    // the device's value back; putEditBack puts such an edit on top of what the device holds by then,
    // still the user's.
    std::any setEditAside();
    void putEditBack(const std::any &edit);
    // The same for whatever value differs from the committed one (an edit or a forced value);
    // putBack marks it as the user's edit again when it was one.
    std::any setAside();
    void putBack(const std::any &value, bool edit);

    quint8 readState = StateNotRead;
    // Index in the device's command list of the command whose exchange last set the read state.
    quint16 commandTag = 0xFFFF;
    // Serialisation key, assigned by the creator right after construction.
    QByteArray key;
    // Unit shown after the value; borrowed (a shared text or a ListItem text), null for none.
    const QString *unitText = nullptr;
    // Second name of unitText used by some device code.
    const QString *&unitsText = unitText;

protected:
    virtual void revertValue() {}
    virtual void commitValue() {}

    // Text of a floating-point value by format kind; kind 5 uses generalDigits significant digits.
    static QString formatReal(double value, quint8 kind, quint8 precision, int generalDigits);

    quint8 m_type = TypeNone;

private:
    quint16 m_flags;
    const QString *m_name;
};
