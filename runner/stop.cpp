/*
 * Turns the way a run ended into the process status; a value outside the enumeration counts as an
 * error.
 */
#include "runner/stop.h"

namespace zlrun {

int exit_status(StopKind kind) {
  switch (kind) {
    case StopKind::WarmBoot: return 0;
    case StopKind::Error: return 1;
    case StopKind::CycleLimit: return 2;
    case StopKind::Unimplemented: return 3;
    case StopKind::Halt: return 4;
    case StopKind::NotFor8080: return 5;
  }
  return 1;
}

}  // namespace zlrun
