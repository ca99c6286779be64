/*
 * Registers the probe's Hit so that scene-wired lists can call it.
 */
#include "tests/game/interaction/interaction_fixture.h"

namespace hl::test {

HL_REGISTER(Probe, Behaviour) { t.op("Hit", &Probe::Hit); }

}  // namespace hl::test
