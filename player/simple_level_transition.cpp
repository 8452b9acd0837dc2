/*
 * Loads DesiredLevelName when an object tagged as the player enters the trigger; contacts without
 * an object or with another tag are ignored.
 */
#include "player/simple_level_transition.h"

#include "engine/core/contact.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "state/game_names.h"

ENGINE_REGISTER(SimpleLevelTransition) {
  t.field("DesiredLevelName", &SimpleLevelTransition::DesiredLevelName);
}

void SimpleLevelTransition::onTriggerEnter(const engine::TriggerContact& contact) {
  if (contact.other_object && contact.other_object->compareTag(tagname::kPlayer)) world().loadScene(DesiredLevelName);
}
