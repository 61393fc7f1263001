// The chip's ports as module_fuzz provides them (opl_ports.cpp).
#pragma once

// Forgets the latched address: a fresh chip for the next input.
void opl_ports_reset();
