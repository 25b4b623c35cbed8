#pragma once
// Window messages of the kit: an id, two integer parameters and an optional typed payload. The
// payload belongs to the message: it is freed when the message has been handled or dropped, so a
// record posted to a window that is already gone never leaks.
#include <cstdint>
#include <memory>
#include <utility>

namespace kit {

using Handle = std::uint64_t;  // 0 is "no window"

// Message ids with the values the program's message tables use.
enum : unsigned {
  WM_DESTROY = 0x0002,
  WM_CLOSE = 0x0010,
  WM_SHOWWINDOW = 0x0018,
  WM_WINDOWPOSCHANGING = 0x0046,
  WM_KEYDOWN = 0x0100,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSCOMMAND = 0x0112,
  WM_TIMER = 0x0113,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_DPICHANGED = 0x02E0,
  WM_USER = 0x0400,
};
enum : unsigned { SC_CLOSE = 0xF060 };
enum : int { IDOK = 1, IDCANCEL = 2 };

struct Payload {
  virtual ~Payload() = default;
};

template <typename T>
struct TypedPayload final : Payload {
  explicit TypedPayload(T v) : value(std::move(v)) {}
  T value;
};

template <typename T>
std::unique_ptr<Payload> MakePayload(T value) {
  return std::make_unique<TypedPayload<T>>(std::move(value));
}

struct Message {
  unsigned id = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  std::unique_ptr<Payload> payload;
  bool handled = false;  // set by a handler that consumed the message

  // The payload as T, or null when there is none or it is of another type.
  template <typename T>
  T* Get() const {
    auto* p = dynamic_cast<TypedPayload<T>*>(payload.get());
    return p ? &p->value : nullptr;
  }
};

}  // namespace kit
