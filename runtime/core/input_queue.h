#pragma once

#include <array>
#include <cstddef>

#include "runtime/keys.h"

namespace runtime {

// The bounded queue of typed characters. When it is full, newer keys are
// dropped, so a held key cannot flood the program.
class InputQueue {
public:
    static constexpr std::size_t Capacity = 32;

    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }

    // Returns false when the key was dropped.
    bool push(Key key) {
        if (m_size == Capacity) {
            return false;
        }
        m_keys[(m_head + m_size) % Capacity] = key;
        ++m_size;
        return true;
    }

    // Callers check empty() first.
    Key pop() {
        auto const key = m_keys[m_head];
        m_head = (m_head + 1) % Capacity;
        --m_size;
        return key;
    }

    void clear() { m_head = m_size = 0; }

private:
    std::array<Key, Capacity> m_keys{};
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

}  // namespace runtime
