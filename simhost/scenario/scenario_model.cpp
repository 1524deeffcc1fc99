/*
 * Maps a scenario's adapter model to the one the simulated adapters use; the return after the
 * switch serves only values outside the five listed cases.
 */
#include "scenario_model.h"

AdapterModel ToAdapterModel(ScenarioModel model) {
    switch (model) {
        case ScenarioModel::AX10:
            return AdapterModel::AX10;
        case ScenarioModel::AX20:
            return AdapterModel::AX20;
        case ScenarioModel::B11:
            return AdapterModel::Kestrin11b;
        case ScenarioModel::Foreign:
            return AdapterModel::ForeignWireless;
        case ScenarioModel::Ethernet:
            return AdapterModel::WiredEthernet;
    }
    return AdapterModel::WiredEthernet;
}
