// TestBuffer: a growable in-memory IBuffer with the data types of the saved forms, for tests.
#pragma once

#include <cstring>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Value.h"

// A growable in-memory buffer with the three data types of the saved form; reads past the end give
// real -3 and set the read-short flag as the byte buffers do.
class TestBuffer : public IBuffer {
public:
    std::vector<unsigned char> bytes;
    size_t position = 0;

    int Write(int type, const Value* value) override
    {
        switch (type) {
        case BUFFER_S32: {
            int32_t n = static_cast<int32_t>(value->real);
            Put(&n, sizeof n);
            return 0;
        }
        case BUFFER_F64:
            Put(&value->real, sizeof value->real);
            return 0;
        case BUFFER_STRING:
            if (value->str == nullptr) return -1;
            Put(value->str, std::strlen(value->str) + 1);
            return 0;
        default:
            return -1;
        }
    }

    int Read(int type, Value* out) override
    {
        int result = ReadItem(type, out);
        Sync();
        return result;
    }

private:
    // The base class's size and position follow the vector's, for readers that check the bytes left.
    void Sync()
    {
        m_size = static_cast<int32_t>(bytes.size());
        m_position = static_cast<int32_t>(position);
    }

    int ReadItem(int type, Value* out)
    {
        Value_SetReal(out, 0.0);
        if (position >= bytes.size()) {
            out->real = -3;
            m_readShort = true;
            return 0;
        }
        switch (type) {
        case BUFFER_S32: {
            int32_t n;
            if (!Take(&n, sizeof n)) out->real = -3; else out->real = n;
            return 0;
        }
        case BUFFER_F64:
            if (!Take(&out->real, sizeof out->real)) out->real = -3;
            return 0;
        case BUFFER_STRING: {
            const char* start = reinterpret_cast<const char*>(&bytes[position]);
            size_t length = strnlen(start, bytes.size() - position);
            if (length == bytes.size() - position) m_readShort = true;
            std::string text(start, length);
            position += length + 1;
            Value_SetString(out, text.c_str());
            return 0;
        }
        default:
            return -1;
        }
    }

    void Put(const void* data, size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.begin() + static_cast<long>(position), p, p + size);
        position += size;
        Sync();
    }

    bool Take(void* data, size_t size)
    {
        if (position + size > bytes.size()) {
            m_readShort = true;
            return false;
        }
        std::memcpy(data, &bytes[position], size);
        position += size;
        return true;
    }
};
