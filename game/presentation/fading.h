#pragma once
// The scene's full-screen fader: a canvas group whose alpha runs linearly between black (1)
// and clear (0). While a fade runs it blocks input and the player has no movement control.
#include "game/core/hub_manager.h"
#include "platform/core/event_list.h"
#include "platform/core/field_codec.h"
#include "platform/core/routine.h"
#include "platform/ui/canvas_group.h"

namespace hl {

// The value is also the fade's target alpha.
enum class FadingMode { FadeOut = 0, FadeIn = 1 };
template <>
struct EnumNames<FadingMode> {
  static constexpr std::array names{"FadeOut", "FadeIn"};
};

class Fading : public HubManager<Fading> {
 public:
  Ref<CanvasGroup> Fader;
  bool FadeOutOnLoad = false;
  EventList OnFadeEnd;

  void Init();
  void InitOnStart() { Init(); }
  // Abandons any fade in progress (where it stands) and starts a new one.
  void DoFading(FadingMode Mode, float Speed, float wait, bool FocusUI);
  // Dips to black and back without stopping fades already running.
  void fade(float t);
  Routine FadingNumerator(FadingMode Mode, float Speed, float wait, bool FocusUI);
  Routine FadeIn(float t);
};

}  // namespace hl
