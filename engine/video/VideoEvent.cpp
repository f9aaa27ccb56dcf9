/*
 * Maps each event type to a string literal, so the view never dangles; a value outside the enum
 * matches no case and gives "Unknown".
 */
#include "engine/video/VideoEvent.h"

namespace engine {

std::string_view videoEventName(VideoEventType type) {
  switch (type) {
    case VideoEventType::ReadyToPlay:
      return "ReadyToPlay";
    case VideoEventType::FirstFrameReady:
      return "FirstFrameReady";
    case VideoEventType::Started:
      return "Started";
    case VideoEventType::FinishedPlaying:
      return "FinishedPlaying";
    case VideoEventType::Error:
      return "Error";
  }
  return "Unknown";
}

}  // namespace engine
