/*
 * Turns a list of effects into steps and runs them over one image in place. Apply reuses the
 * stored plan while the list matches its key, and otherwise rebuilds it first. Steps point into
 * programs_ and at the caller's effects, so they hold only as long as that plan does.
 */
#include "platform/gfx/effect_chain.h"

namespace platform::gfx {

// Order counts: the same effects rearranged need a new plan.
bool EffectChain::SamePlan(std::span<Effect* const> effects) const {
    if (effects.size() != key_.size()) return false;
    for (size_t i = 0; i < effects.size(); ++i)
        if (effects[i] != key_[i].first || effects[i]->Version() != key_[i].second) return false;
    return true;
}

void EffectChain::BuildPlan(std::span<Effect* const> effects) {
    key_.clear();
    ops_.clear();
    steps_.clear();
    // Op indexes where each colour run ends; programs are built once ops_ stops growing.
    std::vector<std::pair<size_t, size_t>> runs;
    size_t runStart = 0;
    auto closeRun = [&] {
        // Neighbouring non-colour effects leave an empty run, which gets no step.
        if (ops_.size() > runStart) {
            runs.emplace_back(runStart, ops_.size());
            // An empty step holds the run's place until its program is built.
            steps_.push_back({});
        }
        runStart = ops_.size();
    };
    ColorOp op;
    for (Effect* e : effects) {
        // Effects that yield no step are recorded too, or the sizes in SamePlan would never match.
        key_.emplace_back(e, e->Version());
        if (BuildColorOp(*e, op)) {
            ops_.push_back(op);
        } else if (e->Kind() == EffectKind::Vignette) {
            closeRun();
            steps_.push_back({nullptr, e});
        } else if (SpatialKernels::Handles(e->Kind())) {
            closeRun();
            steps_.push_back({nullptr, nullptr, e});
        }
    }
    closeRun();
    // Sized before any address is taken, since growing later would move the programs that steps
    // point to.
    programs_.resize(runs.size());
    size_t next = 0;
    for (Step& s : steps_) {
        // Steps with neither pointer set take the runs in order: colour, colour, vignette, colour
        // gives runs (0, 2) and (2, 3) for steps 0 and 2.
        if (s.vignette != nullptr || s.spatial != nullptr) continue;
        const auto [first, end] = runs[next];
        programs_[next].Build(std::span(ops_).subspan(first, end - first));
        s.program = &programs_[next++];
    }
}

void EffectChain::Apply(std::span<Effect* const> effects, ImageView image) {
    if (!SamePlan(effects)) BuildPlan(effects);
    for (const Step& s : steps_) {
        if (s.program != nullptr)
            s.program->Run(image);
        else if (s.vignette != nullptr)
            vignette_.Run(*s.vignette, image);
        else
            spatial_.Run(*s.spatial, image);
    }
}

}  // namespace platform::gfx
