// Wokandor: the register of court cases of a law office.

#include "app/Application.h"
#include "store/Datamodule.h"
#include "app/Frmsplash.h"
#include "app/Signals.h"
#include "app/Startup.h"

int main(int argc, char **argv)
{
    // Before the application object and the libraries start their threads.
    app::InstallTerminationHandler();
    Application application(argc, argv);
    return app::Run(application);
}
