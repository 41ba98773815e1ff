// The anchor of the headless start's figure: a program that does nothing,
// linked statically, so that its start is only the kernel's exec and exit.
int main() { return 0; }
