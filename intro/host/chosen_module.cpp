/*
 * Hands out the module a host has set, uncopied, or the embedded one while the pointer is null,
 * whatever size came with it.
 */
#include "intro/host/chosen_module.h"

#include "assets/assets.h"

namespace {

const uint8_t* chosen = nullptr;
uint32_t chosen_bytes = 0;

}  // namespace

const uint8_t* show_module()
{
    return chosen ? chosen : RadModule;
}

uint32_t show_module_bytes()
{
    return chosen ? chosen_bytes : RAD_MODULE_SIZE;
}

void set_show_module(const uint8_t* module, uint32_t bytes)
{
    chosen = module;
    chosen_bytes = bytes;
}
