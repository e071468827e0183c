#pragma once

#include <cstddef>
#include <cstdint>

// A region's memory protection, changed for as long as the object lives. The saved protection
// goes back once: by restore(), which tells whether it worked, or else when the object goes.
class scoped_protection
{
  public:
    scoped_protection(void* address, std::size_t size, std::uint32_t protection);
    ~scoped_protection();
    scoped_protection(const scoped_protection&) = delete;
    scoped_protection& operator=(const scoped_protection&) = delete;

    // Whether the protection was changed.
    bool changed() const { return changed_; }
    // Puts the saved protection back; false when that fails, and the region stays as it is.
    bool restore();

  private:
    void* address_;
    std::size_t size_;
    std::uint32_t saved_ = 0;
    bool changed_;
};
