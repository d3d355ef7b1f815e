// Heap bytes that are wiped with OPENSSL_cleanse before they are freed, on
// every path out of the scope that owns them.
#ifndef ORVEN_TOBRA_CORE_SECURE_BUFFER_H
#define ORVEN_TOBRA_CORE_SECURE_BUFFER_H

#include <openssl/crypto.h>

#include <cstddef>
#include <memory>
#include <new>

namespace tobra {

class secure_buffer {
public:
    secure_buffer() = default;
    // Zero-filled; size 0 or an allocation failure leaves it empty (ok() false).
    explicit secure_buffer(size_t size) : data_(new (std::nothrow) unsigned char[size ? size : 1]()), size_(data_ ? size : 0) {}
    secure_buffer(const secure_buffer&) = delete;
    secure_buffer& operator=(const secure_buffer&) = delete;
    secure_buffer(secure_buffer&& other) noexcept : data_(std::move(other.data_)), size_(other.size_) { other.size_ = 0; }
    secure_buffer& operator=(secure_buffer&& other) noexcept {
        if (this != &other) {
            wipe();
            data_ = std::move(other.data_);
            size_ = other.size_;
            other.size_ = 0;
        }
        return *this;
    }
    ~secure_buffer() { wipe(); }

    bool ok() const { return data_ != nullptr; }
    unsigned char* data() { return data_.get(); }
    const unsigned char* data() const { return data_.get(); }
    char* chars() { return reinterpret_cast<char*>(data_.get()); }
    size_t size() const { return size_; }

private:
    void wipe() {
        if (data_) OPENSSL_cleanse(data_.get(), size_);
    }
    std::unique_ptr<unsigned char[]> data_;
    size_t size_ = 0;
};

}  // namespace tobra

#endif
