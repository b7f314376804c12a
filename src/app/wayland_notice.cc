#include "app/wayland_notice.h"

namespace brondel {

bool IsWaylandSession(std::string_view waylandDisplay, std::string_view sessionType) {
  return !waylandDisplay.empty() || sessionType == "wayland";
}

WaylandNotice DecideWaylandNotice(const WaylandNoticeFacts& facts) {
  if (!facts.waylandOnX11) return {};
  const bool box = !facts.shownBefore && facts.canRemember;
  return {true, box, box};
}

}  // namespace brondel
