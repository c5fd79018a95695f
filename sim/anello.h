// Ring buffers: elements leave at the front and join at the back, so the order is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace intgrats {

// Element i in or out of a ring that keeps its order, by shifting those behind it; shared by
// the origin queues below and the lanes (corsia.h), which differ only in where they keep
// their elements. The caller of togli still counts the element out.
template <typename Ring, typename T>
void inserisci(Ring& r, uint32_t i, const T& v) {
    r.push_back(v);
    for (uint32_t k = r.size() - 1; k > i; --k) r[k] = r[k - 1];
    r[i] = v;
}
template <typename Ring>
void togli(Ring& r, uint32_t i) {
    for (uint32_t k = i; k + 1 < r.size(); ++k) r[k] = r[k + 1];
}

// The vehicles waiting at an origin, in order of arrival.
template <typename T>
class Anello {
  public:
    uint32_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T& operator[](uint32_t i) { return buf_[(testa_ + i) & maschera_]; }
    const T& operator[](uint32_t i) const { return buf_[(testa_ + i) & maschera_]; }
    T& front() { return (*this)[0]; }
    T& back() { return (*this)[n_ - 1]; }
    const T& back() const { return (*this)[n_ - 1]; }
    void push_back(const T& v) {
        if (n_ == buf_.size()) cresci();
        buf_[(testa_ + n_) & maschera_] = v;
        ++n_;
    }
    void pop_front() {
        testa_ = (testa_ + 1) & maschera_;
        --n_;
    }
    void insert(uint32_t i, const T& v) { inserisci(*this, i, v); }
    void erase(uint32_t i) {
        togli(*this, i);
        --n_;
    }
    std::size_t byte() const { return buf_.capacity() * sizeof(T); }

  private:
    void cresci() {
        std::vector<T> nuovo(buf_.empty() ? 4 : buf_.size() * 2);
        for (uint32_t i = 0; i < n_; ++i) nuovo[i] = (*this)[i];
        buf_.swap(nuovo);
        testa_ = 0;
        maschera_ = static_cast<uint32_t>(buf_.size() - 1);
    }
    std::vector<T> buf_;
    uint32_t testa_ = 0, n_ = 0, maschera_ = 0;
};

}  // namespace intgrats
