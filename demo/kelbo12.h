#pragma once

// Builds a short linked list of integer cells and narrates each step on standard output.
void kelbo12();
