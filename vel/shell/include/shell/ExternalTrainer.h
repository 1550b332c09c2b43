#pragma once
// Whether this workstation works with outside equipment in place of its own
// operators: the channels talk to an outside trainer ([настройка]
// "ЛК.ВнешнийТренажер"), or a physical layout or control panel is present.
// It joins the channel settings and the layout's, so it lives above both.
bool UartExternalTrainerActive();
