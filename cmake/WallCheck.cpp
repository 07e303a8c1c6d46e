// The program of a wall check (cmake/WallCheck.cmake): it is only linked, never run.
int main()
{
    return 0;
}
