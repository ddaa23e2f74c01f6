// The leak check of the sanitizer build asks this hook at exit.
namespace {
bool Child_Dying = false;
}

namespace ui_test {
void Dying() { Child_Dying = true; }
}  // namespace ui_test

extern "C" int __lsan_is_turned_off() { return Child_Dying ? 1 : 0; }
