#pragma once

// The launcher program. Exactly one exists while it runs, reachable through Application.
class CPApplication
{
  public:
    CPApplication();
    virtual ~CPApplication();
    CPApplication(const CPApplication&) = delete;
    CPApplication& operator=(const CPApplication&) = delete;

    // Loads "config.cfg", shows the start dialog, tears the browser down and then starts
    // the game or opens the statistics page.
    void Run();
};

extern CPApplication* Application;
