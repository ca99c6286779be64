/*
 * Registers the scene tests' components with the engine's type registry, each with its base type,
 * so that scene files, the schema, the component reference and the content check can refer to them
 * by name. The strings are the keys those tests look up, so a rename here must be matched there.
 */
#include "tests/platform/scene/scene_test_types.h"

using hl::scene_test::SceneTestBigCounter;
using hl::scene_test::SceneTestCounter;
using hl::scene_test::SceneTestPlain;
using hl::scene_test::SceneTestProbe;
using hl::scene_test::SceneTestReservedField;
using hl::scene_test::SceneTestShadow;
using hl::scene_test::SceneTestWaker;

HL_REGISTER(SceneTestCounter, hl::Behaviour) {
  t.op("Hit", &SceneTestCounter::Hit);
  t.op("Add", &SceneTestCounter::Add);
}

// Adds nothing of its own: the reference lists Hit and Add under SceneTestCounter, the type that
// registers them.
HL_REGISTER(SceneTestBigCounter, SceneTestCounter) {}

HL_REGISTER(SceneTestProbe, hl::Behaviour) {
  // Both bounds belong to the range: 10 is accepted and 99 is reported as out of range 0..10.
  t.field("Count", &SceneTestProbe::Count).range(0, 10);
  t.field("Speed", &SceneTestProbe::Speed).range(0, 100);
  t.field("Flag", &SceneTestProbe::Flag);
  t.field("Label", &SceneTestProbe::Label);
  t.field("Offset", &SceneTestProbe::Offset);
  t.field("Walking", &SceneTestProbe::Walking);
  t.field("Target", &SceneTestProbe::Target);
  t.field("Anchor", &SceneTestProbe::Anchor);
  t.field("Tally", &SceneTestProbe::Tally);
  t.field("Items", &SceneTestProbe::Items);
  t.field("OnFire", &SceneTestProbe::OnFire);
  t.field("Click", &SceneTestProbe::Click);
  t.field("Skeleton", &SceneTestProbe::Skeleton);
  t.op("Fire", &SceneTestProbe::Fire);
}

HL_REGISTER(SceneTestWaker, hl::Behaviour) {}

HL_REGISTER(SceneTestPlain, hl::Component) { t.field("Value", &SceneTestPlain::Value); }

HL_REGISTER(SceneTestReservedField, hl::Component) { t.field("id", &SceneTestReservedField::id); }

HL_REGISTER(SceneTestShadow, SceneTestPlain) { t.field("Value", &SceneTestShadow::Value); }
