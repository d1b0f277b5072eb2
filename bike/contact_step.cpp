#include "bike/contact_step.h"

#include "bike/bike.h"
#include "bike/bike_contact.h"
#include "bike/object_contact.h"
#include "bike/part_spheres.h"
#include "bike/terrain_contact.h"

void contacts_step(const ContactScene& scene, std::span<Bike* const> bikes) {
  thread_local std::vector<PlacedBike> present;  // large: kept from step to step
  present.clear();
  present.reserve(bikes.size());
  std::vector<int> untracked;  // touched steps nobody keeps
  std::vector<int>& touched = scene.statue_touched_step ? *scene.statue_touched_step : untracked;
  for (Bike* bike : bikes) {
    if (!bike || !(bike->presence > kCollisionPresence)) continue;
    // Contacts move no body: the bike's bounds and, once needed, its placed
    // parts serve its statues and all its pairs.
    present.emplace_back();
    bike_bounds(*bike, present.back());
    if (scene.ground) bikeTerrainContact(*bike, *scene.ground, ContactUse::Joint, scene.knockout);
    if (scene.track) bike_statues_contact(present.back(), *scene.track, touched, scene.step, scene.knockout);
  }
  bikes_contact(present, scene.step);
}
