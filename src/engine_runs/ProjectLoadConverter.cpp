/*
 * Registers with the Configuration singleton a callback that forwards a conversion to
 * runProjectConverter without extra options; the lambda captures nothing, so it stays valid after
 * this function returns.
 */
#include "engine_runs/ProjectLoadConverter.h"

#include "engine_runs/ConverterLaunch.h"
#include "framework/Configuration.h"

namespace harlo {

void UseConverterForProjectLoads() {
    Configuration::instance()->SetProjectConverter([](const QString& input, const QString& output,
                                                      const QString& title,
                                                      const std::shared_ptr<Logger>& logger) {
        return runProjectConverter(input, output, QStringList(), title, logger, QString());
    });
}

}  // namespace harlo
