/*
 * Hands out the embedded module in place, with its size.
 */
#include "assets/assets.h"
#include "intro/show_module.h"

const uint8_t* show_module()
{
    return RadModule;
}

uint32_t show_module_bytes()
{
    return RAD_MODULE_SIZE;
}
