// The software renderer's slots of the Device Services table, one block per
// subject.
#include "jix_export.h"
#include "ograph/render/mesa/vector/mesa_feedback.hpp"
#include "ograph/render/mesa/mesa_light.hpp"
#include "ograph/render/mesa/mesa_select.hpp"
#include "ograph/render/mesa/mesa_state.hpp"
#include "ograph/render/mesa/mesa_table.hpp"
#include "ograph/render/mesa/mesa_text.hpp"
#include "ograph/render/mesa/vector/mesa_vector_ps.hpp"

// Fills the table by plain stores: nothing is called and no old value is read, so a repeated call
// gives the same table and the order of the lines doesn't matter. Renderer code also calls back
// through these slots. Device text, for instance, reaches JIX_MesaDrawPolygon through
// ctx->table->DrawPolygon, so replacing that slot changes how text is drawn too. SetTexture, which
// the same text code calls, is not stored here and stays as the table had it.
void mesa_fill_slots(JIX_DS_TABLE *table) {
  // State, matrices and clip planes.
  table->DestroyContext = JIX_MesaDestroyContext;
  table->Flush = JIX_MesaFlush;
  table->BeginRender = JIX_MesaBeginRender;
  table->EndRender = JIX_MesaEndRender;
  table->BeginModelView = JIX_MesaBeginModelView;
  // Has an empty body: BeginModelView loads the identity and leaves GL_MODELVIEW as the current
  // matrix mode, and nothing has to be undone.
  table->EndModelView = JIX_MesaEndModelView;
  table->BeginProjection = JIX_MesaBeginProjection;
  table->EndProjection = JIX_MesaEndProjection;
  // Accepts a null box, which stands for the context's own pick_box. The box is multiplied onto
  // the current matrix, so it belongs before SetFrustum or SetOrtho in a projection set-up.
  table->SetPickMatrix = JIX_MesaSetPickMatrix;
  table->SetFrustum = JIX_MesaSetFrustum;
  table->SetOrtho = JIX_MesaSetOrtho;
  table->SetColor = JIX_MesaSetColor;
  table->SetStyle = JIX_MesaSetStyle;
  table->SetLineStyle = JIX_MesaSetLineStyle;
  table->SetThick = JIX_MesaSetThick;
  table->SetAntialias = JIX_MesaSetAntialias;
  table->SetStencilBufferFill = JIX_MesaSetStencilBufferFill;
  table->SetShading = JIX_MesaSetShading;
  table->SetCulling = JIX_MesaSetCulling;
  table->SetDepthCue = JIX_MesaSetDepthCue;
  table->SetClipPlanes = JIX_MesaSetClipPlanes;
  table->EnableClipPlanes = JIX_MesaEnableClipPlanes;
  table->DisableClipPlanes = JIX_MesaDisableClipPlanes;
  table->GetClipPlanes = JIX_MesaGetClipPlanes;
  table->RemoveClipPlanes = JIX_MesaRemoveClipPlanes;
  table->MultMatrix = JIX_MesaMultMatrix;
  // Acts on the stack of the current matrix mode, so a push and its pop must happen under the same
  // mode.
  table->PopMatrix = JIX_MesaPopMatrix;
  table->PushMatrix = JIX_MesaPushMatrix;
  table->SetDepthTest = JIX_MesaSetDepthTest;
  table->SetDepthWrite = JIX_MesaSetDepthWrite;
  table->SetDepthFunction = JIX_MesaSetDepthFunction;
  // End of state, matrices and clip planes.

  // Selection and instances.
  table->BeginInstance = JIX_MesaBeginInstance;
  table->CreateInstance = JIX_MesaCreateInstance;
  table->DrawInstance = JIX_MesaDrawInstance;
  table->BeginSelect = JIX_MesaBeginSelect;
  table->PushName = JIX_MesaPushName;
  table->PopName = JIX_MesaPopName;
  table->GetSelection = JIX_MesaGetSelection;
  table->EndSelect = JIX_MesaEndSelect;
  // End of selection and instances.

  // Lights.
  table->CreateAmbientLight = JIX_MesaCreateAmbientLight;
  table->CreateDirectedLight = JIX_MesaCreateDirectedLight;
  table->CreatePointLight = JIX_MesaCreatePointLight;
  table->CreateSpotLight = JIX_MesaCreateSpotLight;
  table->DestroyLight = JIX_MesaDestroyLight;
  table->DrawLight = JIX_MesaDrawLight;
  table->SetLighting = JIX_MesaSetLighting;
  table->SetShadeRange = JIX_MesaSetShadeRange;
  table->GetShadeRange = JIX_MesaGetShadeRange;
  table->ResetLights = JIX_MesaResetLights;
  // End of lights.

  // Polylines.
  table->CreatePolyline = JIX_MesaCreatePolyline;
  table->UpdatePolyline = JIX_MesaUpdatePolyline;
  // End of polylines.

  // Polygons.
  table->CreatePolygon = JIX_MesaCreatePolygon;
  // Takes the record made by JIX_MesaCreatePolygon and frees it by the ownership bits that
  // function set. Create, draw and destroy share one record layout, so the three slots have to be
  // replaced together.
  table->DestroyPolygon = JIX_MesaDestroyPolygon;
  table->DrawPolygon = JIX_MesaDrawPolygon;
  // End of polygons.

  // Text.
  table->DrawText = JIX_MesaDrawText;
  // End of text.

  // Vector output: feedback and the vector file.
  table->BeginFeedback = JIX_MesaBeginFeedback;
  table->EndFeedback = JIX_MesaEndFeedback;
  table->BeginVectorFile = JIX_MesaBeginVectorFile;
  table->EndVectorFile = JIX_MesaEndVectorFile;
  table->WriteVectorFile = JIX_MesaWriteVectorFile;
  // End of vector output.
}
