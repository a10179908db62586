#pragma once

#include <QtGlobal>
#include <memory>

// A fixed-capacity byte block, allocated once, so that a transfer allocates nothing.
class UartBuffer
{
public:
    explicit UartBuffer(int capacity);
    UartBuffer(const UartBuffer &) = delete;
    UartBuffer &operator=(const UartBuffer &) = delete;

    // Zeroes the bytes in use; the length stays.
    void clear();
    char *data() { return m_data.get(); }
    const char *data() const { return m_data.get(); }
    int length() const { return m_length; }
    void setLength(int length) { m_length = qBound(0, length, m_capacity); }
    int capacity() const { return m_capacity; }
    quint8 byteAt(int index) const { return quint8(m_data[index]); }
    // First byte equal to the value within the whole capacity, or -1.
    int indexOf(quint8 value) const;

private:
    std::unique_ptr<char[]> m_data;
    int m_length = 0;
    int m_capacity;
};
