// The program entry; the main window comes with the windows.
int main() { return 0; }
