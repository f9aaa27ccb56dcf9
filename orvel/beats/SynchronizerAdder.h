// What every synchronizer adder shares: a component on a template object that, when the
// template first becomes active, puts one synchronizer on its own object, copies its settings into
// it and lists it in the particle template's root, so the user's beat settings can reach it.
#pragma once

#include <vector>

#include "engine/core/Guard.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/audio/SynchronizablePlugins.h"
#include "orvel/core/TemplateRoots.h"

namespace orvel {

// `Sync` is the synchronizer made; `List` its list in the template's synchronizer record.
template <typename Sync, std::vector<engine::Ref<Sync>> SynchronizerLists::*List>
class SynchronizerAdder : public engine::Component {
 public:
  bool _IsAffectedToUserSetting = false;
  // The root of the particle template this adder belongs to; without it the synchronizer works
  // but is listed nowhere, so the sliders never change it.
  engine::Ref<ParticleData> _TemplateData;

  // Runs once. The synchronizer is added during the start stage, so its own start comes in the
  // next frame's start stage: after the settings below are in place.
  void start() override {
    engine::guarded("Synchronizer adder failed: ", [this] {
      Sync* sync = object().template addComponent<Sync>();
      created_ = sync;
      copySettings(*sync);
      sync->_IsAffectedToUserSetting = _IsAffectedToUserSetting;
      ParticleData* data = _TemplateData.get();
      if (!data) return;
      if (_IsAffectedToUserSetting) (data->_SynchronizablePlugins.*List).push_back(sync);
      (data->AllUsedSynchronizablePlugins.*List).push_back(sync);
    });
  }

  // The synchronizer this adder made (null before its start or once it is gone).
  Sync* created() const { return created_.get(); }

 protected:
  // Copies the threshold (where the adder passes it on) and the kind's settings.
  virtual void copySettings(Sync& sync) const = 0;

  // The two fields every adder ends with, after its own.
  template <typename T>
  static void reflectRegistration(engine::TypeBuilder<T>& t) {
    t.field("_IsAffectedToUserSetting",
            static_cast<bool T::*>(&SynchronizerAdder::_IsAffectedToUserSetting))
        .field("_TemplateData",
               static_cast<engine::Ref<ParticleData> T::*>(&SynchronizerAdder::_TemplateData));
  }

 private:
  engine::Ref<Sync> created_;
};

}  // namespace orvel
