#pragma once

#include "engine_runs/TvCommandStarter.h"
#include "engine_runs/VeldraCommand.h"

namespace veldra {

// The farm starter of the link engine: the jobs run the farm's Veldra command on the input
// copied into the remote results folder.
class VeldraTvCommandStarter : public harlo::TvCommandStarter {
public:
    void SetCommandParamsAndSplit(
        const std::shared_ptr<harlo::CommandParamsAndSplit>& record) override;
    bool Update() override;

private:
    VeldraCommand command_;
};

}  // namespace veldra
